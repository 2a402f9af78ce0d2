// KVR_nodeInfo: the descriptive record of a node: header (identifier, name, comment), screen
// information, user properties and documentation. The header knows its node, so that an
// identifier change is checked against the node's network.
//
// User properties and documentation are made when first asked for: most nodes have neither,
// and the readers that only look at them take the empty records of the *OrEmpty accessors.
#pragma once

#include <memory>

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
    KVR_userProperties& GetUserProperties();
    KVR_documentation& GetDocumentation();
    // The records as they are, without making them: an empty one when not made yet.
    const KVR_userProperties& UserPropertiesOrEmpty() const;
    const KVR_documentation& DocumentationOrEmpty() const;

  private:
    KVR_header header_;
    KVR_screenInfo screenInfo_;
    std::unique_ptr<KVR_userProperties> userProperties_;
    std::unique_ptr<KVR_documentation> documentation_;
};
