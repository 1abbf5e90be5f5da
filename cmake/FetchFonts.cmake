# The fonts and the icon-name table of the reader. Nothing here is kept in the
# work tree: Montserrat, the title font and the Material Design icon font come
# from their npm packages (packed once into a cache outside the tree), the
# Arabic fonts from Debian's free font packages. Everything is copied into the
# build tree under the resource names the program registers (app/fonts.cpp),
# and a resource file for them is written there.
#
# ravsal_fetch_fonts(<qrc variable> <icon table variable>) sets the path of the
# generated fonts.qrc and of the generated icon table (MdIcons.js).

set(RAVSAL_NPM_PACKAGES
    "@mdi/font@7.4.47"
    "@expo-google-fonts/montserrat@0.4.2"
    "@expo-google-fonts/marck-script@0.4.1")

# Debian's font files standing in for the families the book texts name.
set(RAVSAL_DEBIAN_FONT_DIRS
    /usr/share/fonts/opentype/fonts-hosny-amiri
    /usr/share/fonts/truetype/fonts-hosny-amiri
    /usr/share/fonts/truetype/scheherazade
    /usr/share/fonts/opentype/scheherazade)

function(_ravsal_npm_cache out)
    if(DEFINED ENV{RAVSAL_DEPS_CACHE})
        set(cache "$ENV{RAVSAL_DEPS_CACHE}")
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(cache "$ENV{XDG_CACHE_HOME}/ravsal-deps")
    else()
        set(cache "$ENV{HOME}/.cache/ravsal-deps")
    endif()
    set(${out} "${cache}/npm" PARENT_SCOPE)
endfunction()

# "@scope/name@1.2.3" -> the file name `npm pack` writes: "scope-name-1.2.3.tgz".
function(_ravsal_npm_tarball pkg out)
    string(REGEX REPLACE "^@" "" name "${pkg}")
    string(REPLACE "/" "-" name "${name}")
    string(REGEX REPLACE "@([^@]+)$" "-\\1" name "${name}")
    set(${out} "${name}.tgz" PARENT_SCOPE)
endfunction()

function(_ravsal_unpack_npm pkg dest)
    _ravsal_npm_cache(cache)
    _ravsal_npm_tarball("${pkg}" tarball)
    if(NOT EXISTS "${cache}/${tarball}")
        find_program(NPM_EXECUTABLE npm)
        if(NOT NPM_EXECUTABLE)
            message(WARNING "npm not found: ${pkg} is missing, the reader falls back to system fonts")
            return()
        endif()
        file(MAKE_DIRECTORY "${cache}")
        message(STATUS "Fetching ${pkg} into ${cache}")
        execute_process(COMMAND ${NPM_EXECUTABLE} pack --silent "${pkg}"
            WORKING_DIRECTORY "${cache}" RESULT_VARIABLE rc OUTPUT_QUIET)
        if(NOT rc EQUAL 0 OR NOT EXISTS "${cache}/${tarball}")
            message(WARNING "npm pack ${pkg} failed: the reader falls back to system fonts")
            return()
        endif()
    endif()
    if(NOT EXISTS "${dest}/${tarball}.stamp")
        file(REMOVE_RECURSE "${dest}")
        file(MAKE_DIRECTORY "${dest}")
        execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf "${cache}/${tarball}" WORKING_DIRECTORY "${dest}")
        file(WRITE "${dest}/${tarball}.stamp" "")
    endif()
endfunction()

function(_ravsal_debian_font file out)
    foreach(dir ${RAVSAL_DEBIAN_FONT_DIRS})
        if(EXISTS "${dir}/${file}")
            set(${out} "${dir}/${file}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

function(ravsal_fetch_fonts qrc_var icons_var)
    set(work "${CMAKE_BINARY_DIR}/ravsal-fonts")
    set(fonts "${work}/resources/fonts")
    file(MAKE_DIRECTORY "${fonts}/mosterrat")

    _ravsal_unpack_npm("@mdi/font@7.4.47" "${work}/npm/mdi")
    _ravsal_unpack_npm("@expo-google-fonts/montserrat@0.4.2" "${work}/npm/montserrat")
    _ravsal_unpack_npm("@expo-google-fonts/marck-script@0.4.1" "${work}/npm/marck-script")

    # resource name -> source file
    set(pairs
        "materialdesignicons-webfont.ttf|${work}/npm/mdi/package/fonts/materialdesignicons-webfont.ttf"
        "mosterrat/Montserrat-Regular.ttf|${work}/npm/montserrat/package/400Regular/Montserrat_400Regular.ttf"
        "mosterrat/Montserrat-SemiBold.ttf|${work}/npm/montserrat/package/600SemiBold/Montserrat_600SemiBold.ttf"
        "MTCORSVA.TTF|${work}/npm/marck-script/package/400Regular/MarckScript_400Regular.ttf")
    _ravsal_debian_font(AmiriQuran.ttf quran)
    _ravsal_debian_font(Scheherazade-Regular.ttf naskh)
    _ravsal_debian_font(Scheherazade-Bold.ttf naskhBold)
    _ravsal_debian_font(Amiri-Regular.ttf amiri)
    list(APPEND pairs
        "me_quran-2.1.ttf|${quran}"
        "trado.ttf|${naskh}"
        "tradbdo.ttf|${naskhBold}"
        "AGA_ARABESQUE.TTF|${amiri}")

    set(entries "")
    foreach(pair ${pairs})
        string(REPLACE "|" ";" parts "${pair}")
        list(GET parts 0 name)
        list(LENGTH parts n)
        set(source "")
        if(n GREATER 1)
            list(GET parts 1 source)
        endif()
        if(source STREQUAL "" OR NOT EXISTS "${source}")
            message(WARNING "Font for ${name} not found; install the Debian fonts with scripts/setup-deps.sh")
            continue()
        endif()
        configure_file("${source}" "${fonts}/${name}" COPYONLY)
        string(APPEND entries "        <file>resources/fonts/${name}</file>\n")
    endforeach()

    file(WRITE "${work}/fonts.qrc.in"
        "<RCC>\n    <qresource prefix=\"/fonts\">\n${entries}    </qresource>\n</RCC>\n")
    configure_file("${work}/fonts.qrc.in" "${work}/fonts.qrc" COPYONLY)

    # The icon-name table is made from the icon font's own stylesheet, so names
    # and code points always belong to the font that is shipped.
    set(css "${work}/npm/mdi/package/css/materialdesignicons.css")
    set(table "${work}/MdIcons.js")
    add_custom_command(OUTPUT "${table}"
        COMMAND ${CMAKE_COMMAND} -DCSS=${css} -DOUT=${table}
            -P "${PROJECT_SOURCE_DIR}/cmake/GenerateIconTable.cmake"
        DEPENDS "${css}" "${PROJECT_SOURCE_DIR}/cmake/GenerateIconTable.cmake"
        COMMENT "Generating the icon-name table from materialdesignicons.css")

    set(${qrc_var} "${work}/fonts.qrc" PARENT_SCOPE)
    set(${icons_var} "${table}" PARENT_SCOPE)
endfunction()
