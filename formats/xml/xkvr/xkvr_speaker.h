// KVR_xkvrSpeaker: the speaker of the engine's XML model format (format code 8, extensions
// "xkvr" and "qkvr"). It uses none of the text machinery of its base: a read goes to the XML
// format reader and a write to the XML format writer, each with the layout-block handler, and
// the network skips its duplicate-identifier and cycle tests for the time of the read (the
// reader's own rules stand in for both).
#pragma once

#include "formats/file_format.h"

class KVR_xkvrSpeaker : public KVR_fileFormat {
  public:
    explicit KVR_xkvrSpeaker(KVR_network* network);

    // 0, or kFileIoFailed for every failure of the reader (its messages are logged); never a
    // syntax error, so a caller tells a broken XML file from a broken text file.
    int ReadFile(const char* path) override;
    // 0, or kFileIoFailed: the file cannot be opened or written, or the network holds a node
    // the format cannot carry (logged; nothing is written then).
    int WriteFile(const char* path) override;
    bool SkipsIdCheckOnRead() const override { return true; }
    bool SkipsCycleCheckOnRead() const override { return true; }
    // Null: the engine's own layout-block reader and writer; NoLayoutHandler(): none; anything
    // else the caller's handler (an XmlBinding to read, an IXmlWriterExtension to write).
    void SetExtension(void* handler) override { extension_ = handler; }
    void* GetExtension() const { return extension_; }

  private:
    void* extension_ = nullptr;
};
