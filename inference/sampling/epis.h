// Code 8, EPIS: loopy propagation for a bounded number of iterations turns each node's
// potential into an importance table (potential times the final lambda, small entries raised
// to an epsilon chosen by the outcome count), and weighted sampling from those tables
// estimates the beliefs as code 7 does.
#pragma once

class KVR_network;

int RunSampling8(KVR_network& network);
