// Minimal declaration; the full class replaces this file.
#include "core/node.h"

KVR_node::KVR_node(int, int handle, KVR_network* network) : network_(network), handle_(handle) {}

KVR_network* KVR_node::GetNetwork() {
    return network_;
}

int KVR_node::GetHandle() {
    return handle_;
}

int KVR_node::GetSubmodel() {
    return 16384;
}
