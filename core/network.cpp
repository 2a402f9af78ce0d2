// Minimal declaration; the full class replaces this file.
#include "core/network.h"

bool KVR_network::CheckIdChange(int, const char*, const char*) {
    return true;
}

KVR_node* KVR_network::GetNode(int) {
    return nullptr;
}

int KVR_network::GetFirstNode() {
    return -2;
}

int KVR_network::GetNextNode(int) {
    return -2;
}
