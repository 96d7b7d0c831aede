# Interop of the LH5 and LH7 methods with the independent LHA tools: the Java LHA library (through
# java/LhaRaw.java, compiled into the build tree), lhasa and 7-Zip. Tools that are missing make
# their tests skip. lh1.cmake reuses the Java helper (target interop_lharaw, ZUT_LHARAW_CP).
find_program(ZUT_JAVA java)
find_program(ZUT_JAVAC javac)
find_program(ZUT_LHASA lhasa)
find_program(ZUT_7ZZ 7zz)
find_file(ZUT_JLHA_JAR jlha.jar PATHS /usr/share/java NO_DEFAULT_PATH)

set(ZUT_LHARAW_DIR ${CMAKE_CURRENT_BINARY_DIR}/java)
set(ZUT_LHARAW_CP "")
if(ZUT_JAVA AND ZUT_JAVAC AND ZUT_JLHA_JAR)
  add_custom_command(OUTPUT ${ZUT_LHARAW_DIR}/LhaRaw.class
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZUT_LHARAW_DIR}
    COMMAND ${ZUT_JAVAC} -nowarn -d ${ZUT_LHARAW_DIR} -cp ${ZUT_JLHA_JAR}
            ${CMAKE_CURRENT_LIST_DIR}/java/LhaRaw.java
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/java/LhaRaw.java
    COMMENT "Compiling the Java LHA helper")
  add_custom_target(interop_lharaw ALL DEPENDS ${ZUT_LHARAW_DIR}/LhaRaw.class)
  set(ZUT_LHARAW_CP "${ZUT_JLHA_JAR}:${ZUT_LHARAW_DIR}")
endif()

zut_add_gtest(test_interop_lh5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lh5_interop_test.cpp
  LIBS zut_builder zut_compress zut_platform_memory
  LABELS interop)
foreach(tool JAVA LHASA 7ZZ)
  if(ZUT_${tool})
    set(path_${tool} ${ZUT_${tool}})
  else()
    set(path_${tool} "")
  endif()
endforeach()
target_compile_definitions(test_interop_lh5 PRIVATE
  ZUT_JAVA_PATH="${path_JAVA}" ZUT_LHARAW_CP="${ZUT_LHARAW_CP}"
  ZUT_LHASA_PATH="${path_LHASA}" ZUT_7ZZ_PATH="${path_7ZZ}")
if(TARGET interop_lharaw)  # built only where Java and the Java LHA library are installed
  add_dependencies(test_interop_lh5 interop_lharaw)
endif()
