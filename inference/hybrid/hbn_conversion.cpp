#include "inference/hybrid/hbn_conversion.h"

#include "core/base/status_codes.h"

namespace vorne {

int HbnUpdate(KVR_network&) {
    return kWrongNodeType;
}

}  // namespace vorne
