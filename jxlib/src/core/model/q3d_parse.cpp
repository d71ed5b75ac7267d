#include "core/model/q3d_parse.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "base/debug.h"

namespace CV52 {

namespace {

void ForwardProtobufLine(google::protobuf::LogLevel level, const char* /*file*/, int /*line*/,
                         const std::string& message) {
  const char* kind = level >= google::protobuf::LOGLEVEL_ERROR ? "ERROR" : "WARNING";
  jxWriteDbg(str::getFormatted("%s protobuf: %s", kind, jxLogExcerpt(message.data(), message.size()).c_str()));
}

void ShutDownProtobufAtExit() { google::protobuf::ShutdownProtobufLibrary(); }

}  // namespace

void jxQ3dRuntimeStart() {
  static std::once_flag sStarted;
  std::call_once(sStarted, [] {
    google::protobuf::SetLogHandler(&ForwardProtobufLine);
    std::atexit(&ShutDownProtobufAtExit);
  });
}

bool jxQ3dParse(const uint8_t* data, size_t size, const str& fileName, CvProtoBuf::Q3dFile& file) {
  jxQ3dRuntimeStart();
  file.Clear();
  // The coded stream counts in int: larger input is refused before anything
  // is read or allocated.
  if (size > kQ3dMaxFileBytes) {
    jxWriteDbg(str::getFormatted("ERROR Q3d: %s is %lu bytes, more than a model file can hold", jxLogExcerpt(fileName),
                                 static_cast<unsigned long>(size)));
    return false;
  }
  google::protobuf::io::CodedInputStream input(data, static_cast<int>(size));
  input.SetRecursionLimit(kQ3dNestingLimit);
  const char* fault = nullptr;
  if (!file.MergePartialFromCodedStream(&input))
    fault = "is malformed, truncated or nested too deeply";
  else if (!input.ConsumedEntireMessage())
    fault = "ends before its last byte";
  else if (!file.IsInitializedWithErrors())
    fault = "lacks a required field";
  if (!fault) return true;
  jxWriteDbg(str::getFormatted("ERROR Q3d: %s (%lu bytes) %s", jxLogExcerpt(fileName), static_cast<unsigned long>(size),
                               fault));
  file.Clear();
  return false;
}

}  // namespace CV52
