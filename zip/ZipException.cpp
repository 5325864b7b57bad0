/*
 * Turns an internal error number into the text of an EZipException. ErrorCodeOf maps the number
 * through kCodeOfNative to a message index, and MessageText picks the template from kMessages.
 * format then fills the template's placeholders, and buildText adds the component prefix and the
 * zero-padded number. The constructor runs this chain once and keeps both numbers.
 */
#include "zip/ZipException.h"

#include <cstdio>

namespace orvella {

namespace {

const char* const kMessages[] = {
    "Unknown error",
    "Index out of bounds",
    "Invalid compression mode. Mode must be in [0-9] range",
    "Unexpected nil pointer",
    "Invalid size or check sum of file or unsupported compression format",
    "File name is blank. Specify appropriate file name",
    "File \"%s\" not found",
    "Archive is not open",
    "SFXStub property is not specified",
    "Cannot create file \"%s\"",
    "Cannot create directory \"%s\"",
    "Internal error. Update is not started",
    "Cannot open file \"%s\"",
    "Cannot proceed when update is not ended. Preceding EndUpdate call is required.",
    "Cannot delete file \"%s\"",
    "In-memory archive can be created only",
    "File is open in read-only mode",
    "Invalid compressed size, rfs.size = %d, count = %d",
    "Invalid archive file.",
    "Cannot create output file. Probably file is locked by another process. FileName = '%s'.",
    "Archive is open. You should close it beore performing this operation.",
    "Unable to create directory",
    "Cannot find 64-bit directory end record",
    "Cannot compress file '%s'. Zip64 mode is not enabled",
    "Cannot open archive file. Opening aborted or invalid file",
    "Write to stream error",
    "Cannot place SFX stub on volume. Volume size limit is too small",
    "Archive is damaged. Open failed",
    "MakeSFX is not allowed for splitted or spanned archives. Set SFXStub before archive creation instead of MakeSFX",
    "Archive already has SFX stub",
    "Multi-volume archive is not allowed for custom stream",
    ("Multi-spanned archive is not allowed for modification. Use BeginUpdate/EndUpdate methods to add files "
     "several times"),
    "Deflate64 compression method is not supported",
    "MakeSFX error",
    "Hashed list of file names is invalid",
    "Cannot delete folder \"%s\"",
    "File name is too long: \r\n\"%s\"",
    "Multiple transactions are not supported for multi-volume archives",
    "Invalid InitVector index = %d. Index should be >= 0 and < %d",
    "Disk is full. There is not enough free space on disk.",
    "Invalid password. Cannot decompress encrypted file.",
    // The archive's own safety rules: a name an extractor would read as a
    // path leading elsewhere, and a file that is no longer the one found.
    "Cannot store file \"%s\": its name in the archive would hold %s, which an extracting program could follow "
    "outside its target folder",
    "Cannot store file \"%s\": it was replaced, or a link was put in its place, after it was found",
};
// Derived from the table itself, so MessageText's bound follows any message added to kMessages.
constexpr int kMessageCount = sizeof kMessages / sizeof kMessages[0];

// ErrorCode of each NativeError 0-69.
constexpr signed char kCodeOfNative[70] = {
    0,  1,  1,  1,  1,  2,  3,  1,  4,  5,   // 0-9
    5,  6,  6,  7,  7,  6,  1,  8,  6,  9,   // 10-19
    10, 1,  11, 9,  1,  11, 13, 14, 15, 5,   // 20-29
    6,  6,  16, 12, 17, 18, 19, 20, 6,  21,  // 30-39
    22, 23, 6,  23, 24, 24, 25, 26, 27, 28,  // 40-49
    29, 30, 31, 6,  6,  32, 33, 27, 34, 34,  // 50-59
    35, 36, 37, 38, 38, 39, 39, 40, 41, 42,  // 60-69
};

// Scans once, replacing each "%s" or "%d" with the next argument's text: "File \"%s\" not found"
// with "a.txt" gives File "a.txt" not found. Once the arguments run out, further placeholders are
// copied as written, and unused arguments are dropped.
std::string format(const char* message, std::initializer_list<ZipMessageArgument> arguments) {
  std::string out;
  auto next = arguments.begin();
  for (const char* p = message; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && next != arguments.end()) {
      out += next->Text;
      ++next;
      // Also steps past the placeholder's letter, since the loop's own ++p only passes the '%'.
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string buildText(int nativeError, const std::string& componentName,
                      std::initializer_list<ZipMessageArgument> arguments) {
  // A number outside 0-69 maps to index 0, so the text still reads "Unknown error".
  std::string text = format(EZipException::MessageText(EZipException::ErrorCodeOf(nativeError)), arguments);
  // An empty component name leaves the text with no prefix and no separator.
  if (!componentName.empty()) text = componentName + ": " + text;
  // Right-aligned in five places with the padding spaces turned into zeros,
  // so the number always fills at least five characters.
  char number[32];
  std::snprintf(number, sizeof number, "%5d", nativeError);
  // Only leading spaces are replaced: 13 prints as "   13" and becomes "00013", while a number of
  // five or more digits has no padding and stays as printed.
  for (char* c = number; *c == ' '; ++c) *c = '0';
  return text + " - Native error: " + number;
}

}  // namespace

EZipException::EZipException(int nativeError, const std::string& componentName,
                             std::initializer_list<ZipMessageArgument> arguments)
    : Exception(buildText(nativeError, componentName, arguments)),
      FNativeError(nativeError),
      FErrorCode(ErrorCodeOf(nativeError)) {}

int EZipException::ErrorCodeOf(int nativeError) {
  // Numbers outside 0-69 fall back to 0 rather than indexing past kCodeOfNative.
  if (nativeError < 0 || nativeError >= 70) return 0;
  return kCodeOfNative[nativeError];
}

const char* EZipException::MessageText(int errorCode) {
  // Out-of-range indices give an empty string, never a null pointer, so the result can be
  // formatted directly.
  if (errorCode < 0 || errorCode >= kMessageCount) return "";
  return kMessages[errorCode];
}

}  // namespace orvella
