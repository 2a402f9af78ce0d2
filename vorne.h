// The engine's public API: include this and link the vorne library.
#pragma once

#include "core/array.h"
#include "core/creation.h"
#include "core/documentation.h"
#include "core/double_array.h"
#include "core/error_log.h"
#include "core/header.h"
#include "core/identifier.h"
#include "core/int_array.h"
#include "core/object.h"
#include "core/rectangle.h"
#include "core/screen_info.h"
#include "core/status_codes.h"
#include "core/submodel.h"
#include "core/text_box_list.h"
#include "core/user_properties.h"
