// high_scores.h -- the high-score screen: a title, a prompt, one key.
#pragma once

void show_high_scores();
