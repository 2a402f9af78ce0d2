// Minimal declaration; the full class replaces this file.
#pragma once

class KVR_network;

class KVR_node {
  public:
    KVR_node(int type, int handle, KVR_network* network);
    KVR_network* GetNetwork();
    int GetHandle();
    int GetSubmodel();

  private:
    KVR_network* network_;
    int handle_;
};
