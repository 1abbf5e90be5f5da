# ravsal_add_test(NAME SOURCES <files...> LIBS <targets...>)
# One test executable per class or small group. Qt tests run headless; a skipped
# test counts as a failure so that CI never passes with something left out.
function(ravsal_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;LC_ALL=C.UTF-8"
        FAIL_REGULAR_EXPRESSION "(^|\n)SKIP +:|\\[  SKIPPED \\]"
        TIMEOUT 600)
endfunction()
