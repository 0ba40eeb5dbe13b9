add_custom_target(game_levels)   # replaced by the level maker rules
