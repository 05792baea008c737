// The whole media platform contract in one include.
#pragma once

#include "media/editing_services.h"
#include "media/filter_graph.h"
#include "media/identifiers.h"
#include "media/media_types.h"
