#pragma once
// The application's hint timing (milliseconds): how long the pointer rests before a hint shows,
// and how long a hint stays.
namespace dozo {

int HintPause();
void SetHintPause(int ms);
int HintHidePause();
void SetHintHidePause(int ms);

}  // namespace dozo
