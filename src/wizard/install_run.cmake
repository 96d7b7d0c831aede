# The installation run.
add_library(zut_install_run STATIC ${CMAKE_CURRENT_LIST_DIR}/install_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_space.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_page.cpp)
target_link_libraries(zut_install_run PUBLIC zut_wizard zut_config zut_platform)
# The journal and the room calculation throw nothing and nothing throws through them (the
# platforms answer failures with results): in the release programs they carry no unwind tables
# or clean-up paths (install.exe 3.5 KB smaller). An exception that did pass would end the program.
if(WIN32 AND ZUT_RELEASE_OPTIONS)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/install_journal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/install_space.cpp PROPERTIES COMPILE_OPTIONS -fno-exceptions)
endif()
