# Warnings on the project's own code; errors with MOVREL_WERROR (the test command and CI).
function(movrel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${MOVREL_WERROR}>:-Werror>)
endfunction()

# One static library per folder of src/: every .cpp and .h in it and in its subfolders.
function(movrel_add_library name)
    file(GLOB _sources CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp
         ${CMAKE_SOURCE_DIR}/src/${name}/*.h
         ${CMAKE_SOURCE_DIR}/src/${name}/*/*.cpp
         ${CMAKE_SOURCE_DIR}/src/${name}/*/*.h)
    add_library(movrel_${name} STATIC ${_sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(movrel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(movrel_${name} PUBLIC ${ARGN})
    movrel_warnings(movrel_${name})
    set_property(GLOBAL APPEND PROPERTY MOVREL_FOLDERS ${name})
endfunction()

# Writes one line a library folder, "folder: dep dep ...", naming the folders it links.
function(movrel_write_folder_links file)
    get_property(_folders GLOBAL PROPERTY MOVREL_FOLDERS)
    set(_text "")
    foreach(_folder ${_folders})
        get_target_property(_libs movrel_${_folder} LINK_LIBRARIES)
        set(_deps "")
        foreach(_lib ${_libs})
            if(_lib MATCHES "^movrel_(.+)$" AND CMAKE_MATCH_1 IN_LIST _folders)
                list(APPEND _deps ${CMAKE_MATCH_1})
            endif()
        endforeach()
        list(JOIN _deps " " _deps)
        string(APPEND _text "${_folder}: ${_deps}\n")
    endforeach()
    file(WRITE ${file} "${_text}")
endfunction()

# Every tests/<folder>/tst_*.cpp is one QtTest program under CTest.
function(movrel_add_tests)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/tst_*.cpp)
    foreach(_test ${_tests})
        get_filename_component(_name ${_test} NAME_WE)
        get_filename_component(_dir ${_test} DIRECTORY)
        file(GLOB _helpers CONFIGURE_DEPENDS ${_dir}/*_fixture.cpp ${_dir}/*_fixture.h)
        add_executable(${_name} ${_test} ${_helpers})
        target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${_dir})
        target_link_libraries(${_name} PRIVATE ${MOVREL_ALL_LIBS}
            Qt6::Test Qt6::Widgets Qt6::Network Qt6::PrintSupport Qt6::Concurrent
            PkgConfig::MAGICKPP)
        movrel_warnings(${_name})
        add_test(NAME ${_name} COMMAND ${_name})
        # A home of its own per test program: CTest runs them in parallel, and the settings
        # and scrapbook folders they make must not be shared between two of them.
        set(_home ${CMAKE_BINARY_DIR}/test-home/${_name})
        file(MAKE_DIRECTORY ${_home})
        set_tests_properties(${_name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MOVREL_PROGRAM=$<TARGET_FILE:movrel>;HOME=${_home}"
            TIMEOUT 300)
    endforeach()
endfunction()
