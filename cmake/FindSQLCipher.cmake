# Finds the static SQLCipher (with FTS5) that scripts/setup-deps.sh builds into a
# cache outside the work tree, and offers it as SQLCipher::SQLCipher.
set(SQLCIPHER_ROOT "$ENV{HOME}/.cache/ravsal-deps/sqlcipher-4.6.1" CACHE PATH "SQLCipher build prefix")
if(DEFINED ENV{RAVSAL_DEPS_CACHE})
    set(SQLCIPHER_ROOT "$ENV{RAVSAL_DEPS_CACHE}/sqlcipher-4.6.1")
endif()

find_path(SQLCIPHER_INCLUDE_DIR sqlite3.h PATHS ${SQLCIPHER_ROOT}/include NO_DEFAULT_PATH)
find_library(SQLCIPHER_LIBRARY NAMES libsqlcipher.a PATHS ${SQLCIPHER_ROOT}/lib NO_DEFAULT_PATH)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(SQLCipher REQUIRED_VARS SQLCIPHER_LIBRARY SQLCIPHER_INCLUDE_DIR)

if(SQLCipher_FOUND AND NOT TARGET SQLCipher::SQLCipher)
    find_package(OpenSSL REQUIRED COMPONENTS Crypto)
    find_package(Threads REQUIRED)
    add_library(SQLCipher::SQLCipher STATIC IMPORTED)
    set_target_properties(SQLCipher::SQLCipher PROPERTIES
        IMPORTED_LOCATION ${SQLCIPHER_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${SQLCIPHER_INCLUDE_DIR}
        INTERFACE_COMPILE_DEFINITIONS "SQLITE_HAS_CODEC"
        INTERFACE_LINK_LIBRARIES "OpenSSL::Crypto;Threads::Threads;m;${CMAKE_DL_LIBS}")
endif()
