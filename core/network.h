// Minimal declaration; the full class replaces this file.
#pragma once

class KVR_node;

class KVR_network {
  public:
    bool CheckIdChange(int h, const char* oldId, const char* newId);
    KVR_node* GetNode(int h);
    int GetFirstNode();
    int GetNextNode(int h);
};
