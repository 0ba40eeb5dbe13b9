add_custom_target(game_data)   # replaced by the data file maker rules
