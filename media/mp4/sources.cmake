# The MP4 writer: pure file-format logic over a small table of file operations.
list(APPEND PART_SOURCES
  mp4/byte_table.cpp
  mp4/param_sets.cpp
  mp4/mp4_file.cpp
  mp4/mp4_writer.cpp
  mp4/mp4_boxes.cpp
  mp4/mp4_journal.cpp
  mp4/mp4_repair.cpp)
