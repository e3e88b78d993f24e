corvale_render_sources(surface.cpp strokemaker.cpp pointblend.cpp dirtypixels.cpp strokepieces.cpp pixellines.cpp pointpictures.cpp
  bandraster.cpp printcover.cpp printpicture.cpp hiddenpoints.cpp svgwriter.cpp pdfdocument.cpp pdfincrementalupdate.cpp pdfcontent.cpp)
# The points' pictures are blended on vectors.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/pointpictures.cpp PROPERTIES COMPILE_OPTIONS "-fopenmp-simd")
