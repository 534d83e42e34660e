# dxfview's sources but its main, for dxfview_core and for the fuzz target, which builds them
# with its own sanitizers where dxfview itself is not configured. By stage: the drawing read
# into records, the records turned into primitives, the primitives written as pictures.
set(dxfview_core_sources
    reading/reader.cc reading/tables.cc reading/codepage.cc reading/sample.cc
    reading/multileader.cc reading/tolerance.cc
    reading/dxf/tokenizer.cc reading/dxf/parser.cc reading/dxf/multileader.cc
    reading/mline.cc reading/mesh_entity.cc reading/wipeout.cc reading/proxy_graphics.cc
    reading/dxf/pattern_groups.cc reading/pattern_records.cc frontend/hatch_pattern.cc
    frontend/walks.cc frontend/extent.cc frontend/draw.cc frontend/layout.cc frontend/text.cc
    frontend/font.cc frontend/colours.cc frontend/geometry.cc frontend/ocs.cc frontend/mesh.cc
    frontend/spline.cc frontend/mtext_codes.cc frontend/mtext_runs.cc
    frontend/outline.cc frontend/block_outlines.cc
    output/svg.cc output/number.cc output/png_picture.cc output/png_batches.cc
    output/png_bands.cc output/png_bins.cc output/png_lines.cc output/png_pixels.cc output/png_glyphs.cc output/png_thin_path.cc
    output/png_file.cc
    output/picture_file.cc output/output_file.cc output/facts.cc
    reading/layouts.cc frontend/viewports.cc)
