// KVR_nodeInfo: the descriptive record of a node: header (identifier, name, comment), screen
// information, user properties and documentation. The header knows its node, so that an
// identifier change is checked against the node's network.
#pragma once

#include "core/base/object.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"

class KVR_nodeInfo : public KVR_object {
  public:
    KVR_nodeInfo();
    // Header, user properties and screen information of a ready source; the documentation
    // is not copied. The copy is ready either way.
    KVR_nodeInfo(const KVR_nodeInfo& other);
    KVR_nodeInfo& operator=(const KVR_nodeInfo& other) {
        Assign(other);
        return *this;
    }
    int Assign(const KVR_nodeInfo& other);

    KVR_header& GetHeader() { return header_; }
    KVR_screenInfo& GetScreenInfo() { return screenInfo_; }
    KVR_userProperties& GetUserProperties() { return userProperties_; }
    KVR_documentation& GetDocumentation() { return documentation_; }

  private:
    KVR_header header_;
    KVR_screenInfo screenInfo_;
    KVR_userProperties userProperties_;
    KVR_documentation documentation_;
};
