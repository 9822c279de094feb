// Shared test support: temporary program folders, the redirected user registry, the scripted
// double of the message-box and dialog seam, and acting on modal dialogs.
#pragma once
