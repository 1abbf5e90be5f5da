# The compiler and the sanitizers as reviewers, for every target of the tree.
#
#   RAVSAL_WARNINGS_AS_ERRORS  turns every warning below into an error (-Werror)
#   RAVSAL_SANITIZE            builds with AddressSanitizer and UndefinedBehaviorSanitizer;
#                              scripts/test.sh runs the tests labelled "sanitizers" in such a build
#
# Included before any target is defined, so the options reach every module, the
# tools, the tests and the benchmarks. SQLCipher is built outside CMake
# (scripts/build-sqlcipher.sh, with -w) and Qt's headers come in as system
# headers, so neither reports here. The sources moc and rcc write compile
# without warnings under these options.
#
# -Wshadow is on as well: Qt's headers are system headers, and neither the expansions
# of its macros in our files nor the code moc writes declare names that shadow ours.
option(RAVSAL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(RAVSAL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wshadow)
    if(RAVSAL_WARNINGS_AS_ERRORS)
        add_compile_options(-Werror)
    endif()

    if(RAVSAL_SANITIZE)
        set(ravsal_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined)
        add_compile_options(${ravsal_sanitize_flags})
        add_link_options(${ravsal_sanitize_flags})
    endif()
elseif(RAVSAL_WARNINGS_AS_ERRORS OR RAVSAL_SANITIZE)
    message(FATAL_ERROR "RAVSAL_WARNINGS_AS_ERRORS and RAVSAL_SANITIZE need GCC or Clang")
endif()
