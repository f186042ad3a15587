# The desktop alert component, its window, buttons, animation styles and
# stack, and the alert sound.
set(CORE_ALERT_SOURCES
  AlertSound.cpp
  DesktopAlert.cpp
  DesktopAlertButton.cpp
  DesktopAlertButtons.cpp
  DesktopAlertImages.cpp
  DesktopAlertPaint.cpp
  DesktopAlertSettings.cpp
  DesktopAlertStack.cpp
  DesktopAlertStyles.cpp
  DesktopAlertWindow.cpp)
