SELECT SUM(Price), AVG(DISTINCT t.Price), COUNT(*), MAX(Price) AS Highest, Price * 2 FROM t
