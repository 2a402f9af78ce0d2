// KVR_typeFactory: the engine's table of definition type codes (keyword, value type, traits,
// and the class that makes and copies each definition) and of node value types. KVR_node makes
// and copies its definition and value through it. The facts of each code live in
// type_factory.cpp; the definition classes, which sit in a layer above, fill in their makers
// at engine start (definitions/definition_classes.cpp); tests may register classes of their
// own at run time.
#pragma once

#include <new>

class KVR_network;
class KVR_nodeDefinition;
class KVR_nodeValue;

using KVR_definitionMaker = KVR_nodeDefinition* (*)(int handle, KVR_network* net);
using KVR_definitionCopier = KVR_nodeDefinition* (*)(const KVR_nodeDefinition& src);
using KVR_valueMaker = KVR_nodeValue* (*)(int handle, KVR_network* net);
using KVR_valueCopier = KVR_nodeValue* (*)(const KVR_nodeValue& src);

// Makers and copiers for a class T with a (handle, network) constructor and a copy constructor.
template <class T>
KVR_nodeDefinition* MakeDefinitionOf(int handle, KVR_network* net) {
    return new (std::nothrow) T(handle, net);
}
template <class T>
KVR_nodeDefinition* CopyDefinitionOf(const KVR_nodeDefinition& src) {
    return new (std::nothrow) T(static_cast<const T&>(src));
}
template <class T>
KVR_nodeValue* MakeValueOf(int handle, KVR_network* net) {
    return new (std::nothrow) T(handle, net);
}
template <class T>
KVR_nodeValue* CopyValueOf(const KVR_nodeValue& src) {
    return new (std::nothrow) T(static_cast<const T&>(src));
}

struct KVR_definitionType {
    int code;
    const char* keyword;
    bool byName;    // TypeFromName accepts the keyword (the equation types are reached by code)
    int valueType;  // the value class a node of this type gets
    KVR_definitionMaker make;
    KVR_definitionCopier copy;  // null: the type has no copy
    unsigned traits = 0;        // KVR_typeTrait bits, asked through definition_types.h
};

struct KVR_valueType {
    int code;
    KVR_valueMaker make;
    KVR_valueCopier copy;  // null: the value has no copy
};

class KVR_typeFactory {
  public:
    static const KVR_definitionType* FindDefinitionType(int code);
    static const KVR_valueType* FindValueType(int valueType);

    // Each answers 0 with the new object in out, -2 for a code outside the table (and for a
    // type that has no copy), -51 for a type whose class is not part of this build, -42 when
    // memory runs out. out is null on failure. None of them logs.
    static int CreateDefinition(int code, int handle, KVR_network* net, KVR_nodeDefinition*& out);
    static int CopyDefinition(const KVR_nodeDefinition& src, KVR_nodeDefinition*& out);
    static int CreateValue(int definitionCode, int handle, KVR_network* net, KVR_nodeValue*& out);
    static int CopyValue(const KVR_nodeValue& src, KVR_nodeValue*& out);

    // The type code of a keyword (exact comparison), -2 for any other text.
    static int TypeFromName(const char* keyword);
    // The keyword of a code, null for a code outside the table.
    static const char* TypeName(int code);

    // Replaces the maker and copier of a known code; -2 for a code outside the table. The
    // previous pair is handed back through the optional pointers, so a caller can restore it.
    static int RegisterDefinition(int code, KVR_definitionMaker make, KVR_definitionCopier copy,
                                  KVR_definitionMaker* oldMake = nullptr,
                                  KVR_definitionCopier* oldCopy = nullptr);
    static int RegisterValue(int valueType, KVR_valueMaker make, KVR_valueCopier copy,
                             KVR_valueMaker* oldMake = nullptr, KVR_valueCopier* oldCopy = nullptr);
};
