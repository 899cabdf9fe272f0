#include "fake_prompts.h"
