/* A stand-in for the map and export libraries: the same C entry points, recording what they
   were called with so tests can read it back through the Fake* functions. */
#include <stdint.h>
#include <string.h>

typedef struct { int32_t Values[16]; } MapSettings;

typedef struct {
  int init_calls, draw_calls, exit_calls, export_calls;
  char file_name[1024];
  void* dc;
  int32_t left, top, right, bottom;
  MapSettings settings;
  char emf_files[1024], pdf_file[1024];
} FakeRecord;

static FakeRecord record;
static int32_t init_result = 1;

static void copy_text(char* to, const char* from) {
  strncpy(to, from ? from : "", 1023);
  to[1023] = 0;
}

int32_t InitializeMap(const char* fileName) {
  record.init_calls++;
  copy_text(record.file_name, fileName);
  return init_result;
}

void DrawMap(void* dc, int32_t left, int32_t top, int32_t right, int32_t bottom, MapSettings settings) {
  record.draw_calls++;
  record.dc = dc;
  record.left = left;
  record.top = top;
  record.right = right;
  record.bottom = bottom;
  record.settings = settings;
}

void ExitMap(void) { record.exit_calls++; }

void ExportEMFtoPDF(const char* emfFiles, const char* pdfFile) {
  record.export_calls++;
  copy_text(record.emf_files, emfFiles);
  copy_text(record.pdf_file, pdfFile);
}

const FakeRecord* FakeMapRecord(void) { return &record; }
void FakeMapSetInitResult(int32_t result) { init_result = result; }
void FakeMapReset(void) {
  memset(&record, 0, sizeof record);
  init_result = 1;
}
