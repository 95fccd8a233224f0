// UI resources the root scene shares with every scene: the message-box movies, the numbered
// request front end of the top dialog queue and the button guide, each in its own file.
#pragma once

#include "ui/message_box_queue.h"
#include "ui/message_box_resource.h"
#include "ui/message_box_util.h"
#include "ui/navigation.h"
