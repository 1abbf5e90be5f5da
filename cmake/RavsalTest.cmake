# The tests that scripts/test.sh runs a second time in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (RAVSAL_SANITIZE=ON): storage, network, server and updater.
# Not among them: the tests that start nginx, PostgreSQL or chromium (server_postgres,
# server_purchase_page_browser), the QML windows and the end-to-end update, which are slow
# under the sanitizers and exercise mostly Qt's own uninstrumented code.
# They carry the label "sanitizers", and the target sanitizer_tests builds exactly them.
set(RAVSAL_SANITIZER_TESTS
    # storage
    tst_sqlcipherdriver tst_sqlmap tst_migration tst_dbmanager tst_dbbookmanager tst_dbintromanager
    tst_hadithaddress tst_searchscope tst_accountsyncstore tst_databasefiles
    # network
    tst_networkbasics tst_networkworker tst_networklocal tst_publisher tst_coverimage tst_hostileserver
    tst_syncexchange tst_accountsync
    # text and links from the server
    tst_safehtml tst_linkpolicy
    # server
    server_logic_tests server_account_tests server_catalogue_tests server_social_tests server_badinput_tests
    server_sync_tests
    server_program_tests server_route_tests server_connection_tests
    # updater
    updater_logic_tests updater_archive_tests updater_process_tests)
add_custom_target(sanitizer_tests)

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
    if(name IN_LIST RAVSAL_SANITIZER_TESTS)
        set_tests_properties(${name} PROPERTIES LABELS sanitizers)
        add_dependencies(sanitizer_tests ${name})
    endif()
endfunction()

# Fails the configuration when a test of RAVSAL_SANITIZER_TESTS was not defined (renamed,
# removed, or left out by a condition): the sanitizer run never passes with a test missing.
function(ravsal_check_sanitizer_tests)
    foreach(name ${RAVSAL_SANITIZER_TESTS})
        if(NOT TARGET ${name})
            message(FATAL_ERROR "RAVSAL_SANITIZER_TESTS names ${name}, which no ravsal_add_test() defines")
        endif()
    endforeach()
endfunction()
