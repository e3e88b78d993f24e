corvale_core_sources(stressonplane.cpp failure.cpp reactivation.cpp construction.cpp stressorder.cpp)
corvale_ui_sources(diagram.cpp)
# The resolution's arc tangents and arc sines come from the vector math
# library (glibc's libmvec) where the compiler can call it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/stressonplane.cpp PROPERTIES
    COMPILE_OPTIONS "-fopenmp-simd;-fno-trapping-math" COMPILE_DEFINITIONS CORVALE_VECTOR_MATH)
  set(CORVALE_CORE_LIBS ${CORVALE_CORE_LIBS} mvec)
endif()
