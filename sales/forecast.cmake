# The sales forecast and the sales funnel: their arithmetic, the forecast's
# working table (ledger history, save, reopen, export) and the funnel's bars
# (window-free), and their windows.
set(SALES_FORECAST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ForecastMath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ForecastTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FunnelData.cpp
)
set(SALES_FORECAST_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Forecasts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrendMod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Funnel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FunnelChart.cpp
)
