// marzol-gallery [dump file]: draws the widget gallery and writes it ("SCRDUMP.BMP" by default).
#include "tools/gallery/Gallery.h"

int main(int argc, char** argv) { return RunGallery(argc > 1 ? argv[1] : "SCRDUMP.BMP"); }
