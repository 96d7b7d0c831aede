# -lh1- interop: the Java LHA library (through its raw-stream helper) and lhasa as black boxes.
find_program(ZUT_JAVA_EXE java)
find_program(ZUT_JAVAC_EXE javac)
find_program(ZUT_LHASA_EXE lhasa)
find_file(ZUT_JLHA_JAR jlha.jar PATHS /usr/share/java NO_DEFAULT_PATH)
if(ZUT_JAVA_EXE AND ZUT_JAVAC_EXE AND ZUT_LHASA_EXE AND ZUT_JLHA_JAR)
  set(lh1_classes ${CMAKE_CURRENT_BINARY_DIR}/lh1_java)
  add_custom_command(
    OUTPUT ${lh1_classes}/LhaRaw.class
    COMMAND ${ZUT_JAVAC_EXE} -cp ${ZUT_JLHA_JAR} -d ${lh1_classes}
            ${CMAKE_CURRENT_SOURCE_DIR}/java/LhaRaw.java
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/LhaRaw.java
    COMMENT "Compiling the -lh1- interop helper")
  add_custom_target(lh1_java_helper ALL DEPENDS ${lh1_classes}/LhaRaw.class)
  zut_add_gtest(test_interop_lh1 SOURCES lh1_test.cpp
                LIBS zut_builder zut_compress zut_platform_memory LABELS interop)
  add_dependencies(test_interop_lh1 lh1_java_helper)
  target_compile_definitions(test_interop_lh1 PRIVATE
    ZUT_JAVA="${ZUT_JAVA_EXE}" ZUT_JLHA_JAR="${ZUT_JLHA_JAR}" ZUT_LH1_CLASSES="${lh1_classes}"
    ZUT_LHASA="${ZUT_LHASA_EXE}")
else()
  message(STATUS "-lh1- interop test skipped: needs java, javac, lhasa and jlha.jar")
endif()
