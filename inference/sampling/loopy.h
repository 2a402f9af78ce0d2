// Code 9, loopy belief propagation: Pearl's pi and lambda messages passed over each
// component's SampleNet for the network's proplen iterations, the last beliefs written as the
// result. It draws no random number; on a tree it is exact once the iterations cover the
// longest path between two nodes. The message passing it defines (SampleNet members, see
// adaptive.h) also feeds the importance tables of code 8.
#pragma once

class KVR_network;

int RunSampling9(KVR_network& network);
