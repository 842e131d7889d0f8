#include "game/player/StickmanPlayer.h"

FLIPFALL_REGISTER_COMPONENT(StickmanPlayer);

void StickmanPlayer::JumpCallback() {}
