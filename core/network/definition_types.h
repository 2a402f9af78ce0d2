// Definition type codes: a bit set (1 decision, 2 chance, 4 deterministic, 8 utility,
// 16 discrete, 32 CAST, 64 DEMORGAN, 128 noisy-MAX, 256 noisy-adder, 512 MAU, 1024
// simultaneous equations, 2048 discrete child of continuous parents, 4096 hybrid) whose
// combinations are the concrete codes. Code that asks what kind of node it faces asks here, by
// name, so that a new type changes this file, the type factory's row and its own class only.
#pragma once

constexpr int kTypeNone = 0;  // a node whose definition was never given
constexpr int kTypeCpt = 18, kTypeTruthTable = 20, kTypeList = 17, kTypeTable = 8,
              kTypeNoisyMax = 146, kTypeNoisyAdder = 274, kTypeMau = 520, kTypeDeMorgan = 82,
              kTypeCast = 50, kTypeEquation = 4, kTypeEquationScc = 1028,
              kTypeDchildHparent = 2064, kTypeDistribution = 4098, kTypeHequation = 4100;

// The traits a row of the type factory states for its code; the questions below read them.
enum KVR_typeTrait : unsigned {
    kTraitIndexesChildTables = 1u << 0,  // a parent of this type owns a dimension of child tables
    kTraitEquation = 1u << 1,
    kTraitUtility = 1u << 2,
    kTraitNoisy = 1u << 3,
    kTraitGate = 1u << 4,
    kTraitHybrid = 1u << 5,
};

bool IndexesChildTables(int type);  // list, CPT, truth table, noisy-MAX, noisy-adder
bool IsEquationType(int type);      // equation, simultaneous equations
bool IsUtilityType(int type);       // table, MAU
bool IsNoisyType(int type);         // noisy-MAX, noisy-adder
bool IsGateType(int type);          // CAST, DEMORGAN
bool IsHybridType(int type);        // discrete child of continuous parents, distribution, hybrid equation
// What a type is made of, for code that asks of a node's kind rather than its exact type.
// A discrete node: a finite outcome list.
inline bool IsDiscreteType(int type) { return (type & 16) != 0; }
// Distribution and hybrid equation nodes: a continuous value within bounds.
inline bool IsContinuousHybridType(int type) { return (type & 4096) != 0; }
// A hybrid equation node: its value is computed from its parents' values. A truth table is
// deterministic too, but discrete, and has no equation to evaluate or invert.
inline bool IsHybridEquationType(int type) { return (type & 4096) != 0 && (type & 4) != 0; }
// A decision node: the relevance walk never passes through one.
inline bool IsDecisionType(int type) { return (type & 1) != 0; }
// Decision or utility: the nodes that send a network down the influence-diagram route.
inline bool IsDecisionOrUtility(int type) { return (type & 9) != 0; }
