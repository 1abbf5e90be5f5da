# The user interface compiled into resources: the QML documents, the images,
# the fonts with the icon-name table, and the two translation catalogues built
# from their .ts sources. One object library, so that the program and the tests
# that start the real window carry exactly the same resources.
include(FetchFonts)

function(ravsal_add_ui_resources target)
    set(src "${PROJECT_SOURCE_DIR}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/ravsalui")
    file(MAKE_DIRECTORY "${out}")

    # Translation catalogues: lrelease only; the .ts files are the sources.
    set(ts "${src}/resources/language/language_kir.ts" "${src}/resources/language/language_lat.ts")
    set_source_files_properties(${ts} PROPERTIES OUTPUT_LOCATION "${out}")
    qt5_add_translation(qm_files ${ts})
    file(WRITE "${out}/language.qrc.in" "<RCC>\n    <qresource prefix=\"/language\">\n"
        "        <file>language_kir.qm</file>\n        <file>language_lat.qm</file>\n"
        "    </qresource>\n</RCC>\n")
    configure_file("${out}/language.qrc.in" "${out}/language.qrc" COPYONLY)

    ravsal_fetch_fonts(fonts_qrc icon_table)
    file(WRITE "${out}/icons.qrc.in" "<RCC>\n    <qresource prefix=\"/src/qml/js\">\n"
        "        <file alias=\"MdIcons.js\">${icon_table}</file>\n    </qresource>\n</RCC>\n")
    configure_file("${out}/icons.qrc.in" "${out}/icons.qrc" COPYONLY)

    # Generated resource files list build outputs, so they go through rcc
    # explicitly (AUTORCC would not see those dependencies).
    set_source_files_properties("${out}/language.qrc" "${out}/icons.qrc" "${fonts_qrc}"
        PROPERTIES SKIP_AUTORCC ON)
    qt5_add_resources(generated "${out}/language.qrc" "${out}/icons.qrc" "${fonts_qrc}")

    add_library(${target} OBJECT
        "${src}/qml.qrc"
        "${src}/resources/images.qrc"
        ${generated} ${qm_files} "${icon_table}")
    target_link_libraries(${target} PRIVATE Qt5::Core)
endfunction()
