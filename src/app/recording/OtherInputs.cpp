#include "app/recording/OtherInputs.h"

#include "app/recording/StreamInputs.h"
#include "app/recording/ZVApplicationSourceFactory.h"

#include <algorithm>
#include <iterator>

std::vector<InputDescription> otherInputList()
{
    std::vector<InputDescription> inputs{ZVApplicationSourceFactory::inputDescription()};
    std::ranges::move(documentInputList(), std::back_inserter(inputs));
    return inputs;
}
