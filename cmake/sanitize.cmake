# -DVORLAKE_SANITIZE=ON: everything (game, tools, tests) under AddressSanitizer and UndefinedBehaviorSanitizer;
# any report ends the program with an error.
option(VORLAKE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VORLAKE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
