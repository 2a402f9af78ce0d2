// The engine's public API: include this and link the vorne library.
#pragma once

#include "core/array.h"
#include "core/double_array.h"
#include "core/error_log.h"
#include "core/identifier.h"
#include "core/int_array.h"
#include "core/object.h"
#include "core/rectangle.h"
#include "core/status_codes.h"
