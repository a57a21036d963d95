# H.264/H.265 bitstream syntax: Annex B framing, RBSP bits, sequence parameter sets.
list(APPEND PART_SOURCES
  bitstream/annexb.cpp
  bitstream/rbsp_bit_reader.cpp
  bitstream/sps.cpp)
