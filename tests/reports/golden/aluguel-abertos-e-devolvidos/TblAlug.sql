INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES
  ('ANA', '2026-03-01', '2026-03-02', '2026-03-02'),
  ('BRUNO', '2026-03-10', '2026-03-11', NULL),
  ('CARLA', '2026-03-14', '2026-03-16', NULL)
