#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/**
    Makes an object whose last owner, on whatever thread it lets go, has the
    object deleted on the message thread: a device whose destructor waits for
    its driver's threads must never be deleted by one of them, nor on the
    device thread.
*/
template <typename Type, typename... Args>
std::shared_ptr<Type> makeSharedDeletedOnMessageThread (Args&&... args)
{
    return std::shared_ptr<Type> (new Type (std::forward<Args> (args)...),
                                  [] (Type* object)
                                  {
                                      auto* mm = juce::MessageManager::getInstanceWithoutCreating();

                                      if (mm == nullptr || mm->isThisTheMessageThread() ||
                                          ! juce::MessageManager::callAsync ([object] { delete object; }))
                                          delete object;
                                  });
}
