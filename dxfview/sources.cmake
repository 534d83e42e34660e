# dxfview's sources but its main, for dxfview_core and for the fuzz target, which builds them
# with its own sanitizers where dxfview itself is not configured.
set(dxfview_core_sources reader.cc dxf_stream.cc dxflib_defaults.cc walks.cc draw.cc layout.cc svg.cc extent.cc number.cc png_picture.cc png_file.cc
    picture_file.cc text.cc codepage.cc font.cc colours.cc geometry.cc ocs.cc mesh.cc spline.cc facts.cc sample.cc)
