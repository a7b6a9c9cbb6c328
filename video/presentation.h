// Screen presentation and the four video-flag commands of the Video menu.
#pragma once

void Video_Setup();
void Present_Frame();

void Menu_Video_DobleBuff_Click();
void Menu_Video_Mask_Click();
void Menu_Video_Modo2X_Click();
void Menu_Video_Dirty_Click();
