# brelion_windows_resources(TARGET DESCRIPTION): gives a Windows program its icon, its version
# information (DESCRIPTION is what Explorer shows as the file's description) and its application
# manifest, compiled with mingw-w64's windres. Nothing elsewhere.
function(brelion_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    enable_language(RC)
    set(ico "${CMAKE_BINARY_DIR}/brelion.ico")
    if(NOT TARGET brelion_icon)
        # The icon at the sizes Windows shows, from the drawing the Linux menus use.
        set(svg "${PROJECT_SOURCE_DIR}/packaging/org.brelion.brelion2.svg")
        set(pngs)
        foreach(size 16 32 48 256)
            set(png "${CMAKE_BINARY_DIR}/icon-${size}.png")
            add_custom_command(OUTPUT "${png}"
                COMMAND rsvg-convert -w ${size} -h ${size} "${svg}" -o "${png}"
                DEPENDS "${svg}" VERBATIM)
            list(APPEND pngs "${png}")
        endforeach()
        add_custom_command(OUTPUT "${ico}" COMMAND icotool -c -o "${ico}" ${pngs}
            DEPENDS ${pngs} VERBATIM)
        add_custom_target(brelion_icon DEPENDS "${ico}")
    endif()
    set(BRELION_RC_NAME "${target}")
    set(BRELION_RC_DESCRIPTION "${description}")
    set(BRELION_RC_ICON "${ico}")
    set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
    set(BRELION_RC_MANIFEST "${manifest}")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in" "${manifest}" @ONLY)
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in" "${rc}" @ONLY)
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ico};${manifest}")
    target_sources(${target} PRIVATE "${rc}")
    add_dependencies(${target} brelion_icon)
endfunction()
