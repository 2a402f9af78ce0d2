// Fills the type factory's rows with the definition classes of this layer. Called once by
// KVR_InitializeEngine; a new definition class adds one line to definition_classes.cpp.
#pragma once

int KVR_RegisterDefinitionClasses();
