#include "machine/services.h"

Window_Services* Services = nullptr;

void Fatal_Message(const std::string& text, const std::string& title) {
    Services->Message_Box(text, title, Icon_None);
    Services->End_Program();
}
